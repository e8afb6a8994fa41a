// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bankshot::testing {

// Makes a uniquely named directory under the system's temporary path and removes it when the
// object goes. Copying is off, because two owners would both delete the same tree.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bankshot-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's in pattern. If it fails, path_ stays empty
        // and the destructor removes nothing.
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        else path_ = pattern;
    }
    ~TempDir() {
        // Taking the error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace bankshot::testing
