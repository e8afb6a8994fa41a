// The designer's loop: a change to a file of the scene on screen reloads it
// in the same data directory; a broken file keeps the last good scene and
// says what is wrong; a file the scene does not use changes nothing.
#include <fstream>
#include <sstream>

#include "app/watch.hpp"
#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = read(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    write(file, text.replace(at, from.size(), to));
}

TEST(SceneWatch, ReloadsOnAChangeToItsFilesAndKeepsTheLastGoodSceneWhileBroken) {
    TempDir dir;
    const fs::path content = dir.path() / "content";
    fs::copy(BANKSHOT_TEST_DATA_DIR "/engine/composed", content, fs::copy_options::recursive);
    // A part no scene uses.
    write(content / "parts" / "unused.json", R"({"objects": [{"name": "Unused"}]})");

    Harness h(content);
    h.load(0);
    h.prefs().set_int("progress", 7);
    bankshot::engine::StringOut log;
    app::SceneWatch watch(h.engine(), content, log);
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Unchanged);

    replace(content / "parts" / "unused.json", "Unused", "StillUnused");
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Unchanged);

    // A part the scene instances: the scene comes back with the change.
    replace(content / "parts" / "post.json", R"("label": "post")", R"("label": "pillar")");
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Reloaded);
    h.frames(1);
    ASSERT_NE(h.behaviour<EngineProbe>("Solo"), nullptr);
    EXPECT_EQ(h.behaviour<EngineProbe>("Solo")->id, "pillar 0.5");
    EXPECT_EQ(h.prefs().get_int("progress"), 7);
    EXPECT_TRUE(watch.mistakes().empty());

    // A broken scene file: its mistake is told, the last good scene stays.
    const fs::path scene = content / "scenes" / "00_Composed.json";
    const std::string good = read(scene);
    replace(scene, R"("position": [-1, 2])", R"("position": [-1, "up"])");
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Broken);
    ASSERT_EQ(watch.mistakes().size(), 1u);
    EXPECT_EQ(watch.mistakes()[0].rfind("scenes/00_Composed.json:6:", 0), 0u) << watch.mistakes()[0];
    EXPECT_NE(log.str().find("/objects/1/position"), std::string::npos) << log.str();
    h.frames(1);
    ASSERT_NE(h.behaviour<EngineProbe>("Solo"), nullptr);
    EXPECT_EQ(h.behaviour<EngineProbe>("Solo")->id, "pillar 0.5");
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Unchanged);  // nothing new to try

    // The window draws the mistake over the scene.
    TestBackend screen;
    app::WatchedBackend watched(screen);
    watched.show_mistakes_of(&watch);
    watched.present(engine::DrawList{});
    std::string shown;
    for (auto& item : screen.last_frame.items)
        if (item.kind == engine::DrawItem::Kind::Text && item.text.rfind("The content has", 0) != 0)
            shown += (shown.empty() ? "" : " ") + item.text;
    EXPECT_EQ(shown, watch.mistakes()[0]);

    // Put right: it loads again, and the mistakes are gone.
    write(scene, good);
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Reloaded);
    EXPECT_TRUE(watch.mistakes().empty());
    h.frames(1);
    EXPECT_TRUE(h.find("Solo").exists());

    // A mistake in a part says at its end where the instance is: it is
    // wrapped into rows the band can hold, not cut off at the right.
    replace(content / "parts" / "post.json", R"("position": [0, 1])", R"("position": [0, "one"])");
    EXPECT_EQ(watch.poll(), app::SceneWatch::Result::Broken);
    ASSERT_FALSE(watch.mistakes().empty());
    const std::string& mistake = watch.mistakes()[0];
    ASSERT_NE(mistake.find("in the instance at scenes/00_Composed.json:"), std::string::npos) << mistake;
    engine::DrawList frame;
    const std::size_t width = app::WatchedBackend::row_characters(frame);
    ASSERT_GT(mistake.size(), width) << "a mistake longer than a row";
    const auto rows = watched.rows(frame);
    ASSERT_GT(rows.size(), 1u);
    std::string joined;
    for (const auto& row : rows) {
        EXPECT_LE(row.size(), width) << row;
        joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(joined.substr(0, mistake.size()), mistake) << "every word of it, in order";
}

}  // namespace
}  // namespace bankshot::testing
