// The page's side of the browser backend, linked into bankshot.js.
//
// Saves: the files of the data directory live in memory, and each one the
// game syncs (SQLite syncs at every commit) is written through to
// localStorage at once, synchronously, before the call returns; a write the
// browser refuses (storage full, storage switched off) fails that sync, and
// the game tells the player as it does for a full disk. Renames and removals
// follow. At start the files are put back from localStorage.
mergeInto(LibraryManager.library, {
  $BankshotStore__deps: ['$FS'],
  $BankshotStore: {
    prefix: 'bankshot:file:',
    // One page at a time keeps the saves, as one game at a time holds a data
    // directory: the page started last. An older page's writes are refused
    // (and it says so), rather than let its stale copy overwrite newer saves.
    ownerKey: 'bankshot:owner',
    owner: '',  // made when the page starts (the library itself is evaluated at build time)
    owns: function() {
      try { return localStorage.getItem(BankshotStore.ownerKey) === BankshotStore.owner; } catch (e) { return false; }
    },
    dataDir: '/data/',
    // The log and the analytics are kept to their last this many bytes.
    logTail: 32768,
    encode: function(bytes) {
      var s = '';
      for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    },
    decode: function(text) {
      var s = atob(text), out = new Uint8Array(s.length);
      for (var i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
      return out;
    },
    absolute: function(path) { return path.charAt(0) === '/' ? path : FS.cwd().replace(/\/$/, '') + '/' + path; },
    kept: function(path) { return BankshotStore.absolute(path).indexOf(BankshotStore.dataDir) === 0; },
    // A syscall's result: 0, or minus the errno.
    rename: function(from, to) {
      try {
        FS.rename(from, to);
      } catch (e) {
        if (!(e instanceof FS.ErrnoError)) throw e;
        return -e.errno;
      }
      if (!BankshotStore.kept(from) && !BankshotStore.kept(to)) return 0;
      BankshotStore.forget(from);
      if (!FS.isFile(FS.stat(to).mode)) return 0;
      return -BankshotStore.save(to);
    },
    remove: function(path, flags) {
      try {
        if (flags === 0) FS.unlink(path);
        else if (flags === {{{ cDefine('AT_REMOVEDIR') }}}) FS.rmdir(path);
        else return -{{{ cDefine('EINVAL') }}};
      } catch (e) {
        if (!(e instanceof FS.ErrnoError)) throw e;
        return -e.errno;
      }
      BankshotStore.forget(path);
      return 0;
    },
    // 0, or the errno of a write the browser refused.
    save: function(path) {
      if (!BankshotStore.kept(path)) return 0;
      if (!BankshotStore.owns()) return {{{ cDefine('EBUSY') }}};
      try {
        var bytes = FS.readFile(path);
        var name = path.substring(BankshotStore.dataDir.length);
        if (/\.(log|jsonl)(\.1)?$/.test(name) && bytes.length > BankshotStore.logTail)
          bytes = bytes.subarray(bytes.length - BankshotStore.logTail);
        localStorage.setItem(BankshotStore.prefix + BankshotStore.absolute(path), BankshotStore.encode(bytes));
        return 0;
      } catch (e) {
        if (e && (e.name === 'QuotaExceededError' || e.code === 22)) return {{{ cDefine('ENOSPC') }}};
        return {{{ cDefine('EACCES') }}};
      }
    },
    forget: function(path) {
      if (!BankshotStore.kept(path) || !BankshotStore.owns()) return;
      try { localStorage.removeItem(BankshotStore.prefix + BankshotStore.absolute(path)); } catch (e) {}
    },
    restore: function() {
      try { FS.mkdir('/data'); } catch (e) {}
      var keys = [];
      try {
        BankshotStore.owner = Date.now().toString(36) + Math.random().toString(36).slice(2);
        localStorage.setItem(BankshotStore.ownerKey, BankshotStore.owner);
        for (var i = 0; i < localStorage.length; ++i) {
          var k = localStorage.key(i);
          if (k && k.indexOf(BankshotStore.prefix) === 0) keys.push(k);
        }
      } catch (e) { return; }  // no storage at all: the game starts afresh and says so when it saves
      keys.forEach(function(k) {
        var path = k.substring(BankshotStore.prefix.length);
        if (!BankshotStore.kept(path) || path.indexOf('/', BankshotStore.dataDir.length) !== -1) return;
        try { FS.writeFile(path, BankshotStore.decode(localStorage.getItem(k))); } catch (e) {
          console.warn('bankshot: could not restore ' + path + ': ' + e);
        }
      });
    },
    // The log and the analytics are not synced by the game: the page keeps
    // their tails every few seconds.
    keepLogs: function() {
      ['bankshot.log', 'analytics.jsonl'].forEach(function(name) {
        var path = BankshotStore.dataDir + name;
        try { FS.stat(path); } catch (e) { return; }
        BankshotStore.save(path);
      });
    },
  },

  // fsync() arrives here (WASI's fd_sync: errors are positive), fdatasync() below.
  fd_sync__deps: ['$BankshotStore', '$SYSCALLS'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (!stream.path || !FS.isFile(stream.node.mode)) return 0;
    return BankshotStore.save(stream.path);
  },

  __syscall_fdatasync__deps: ['$BankshotStore', '$SYSCALLS'],
  __syscall_fdatasync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (!stream.path || !FS.isFile(stream.node.mode)) return 0;
    var err = BankshotStore.save(stream.path);
    return err ? -err : 0;
  },

  // A rename or a removal in the data directory is made in storage too, at
  // once: a journal left behind in storage would be rolled back into the
  // store at the next start.
  __syscall_rename__deps: ['$BankshotStore', '$SYSCALLS', '$FS'],
  __syscall_rename: function(oldpath, newpath) {
    return BankshotStore.rename(SYSCALLS.getStr(oldpath), SYSCALLS.getStr(newpath));
  },
  __syscall_renameat__deps: ['$BankshotStore', '$SYSCALLS', '$FS'],
  __syscall_renameat: function(olddirfd, oldpath, newdirfd, newpath) {
    return BankshotStore.rename(SYSCALLS.calculateAt(olddirfd, SYSCALLS.getStr(oldpath)),
                                SYSCALLS.calculateAt(newdirfd, SYSCALLS.getStr(newpath)));
  },
  __syscall_unlink__deps: ['$BankshotStore', '$SYSCALLS', '$FS'],
  __syscall_unlink: function(path) { return BankshotStore.remove(SYSCALLS.getStr(path), 0); },
  __syscall_unlinkat__deps: ['$BankshotStore', '$SYSCALLS', '$FS'],
  __syscall_unlinkat: function(dirfd, path, flags) {
    return BankshotStore.remove(SYSCALLS.calculateAt(dirfd, SYSCALLS.getStr(path)), flags);
  },

  bankshot_page_restore_files__deps: ['$BankshotStore'],
  bankshot_page_restore_files: function() { BankshotStore.restore(); },

  bankshot_page_keep_logs__deps: ['$BankshotStore'],
  bankshot_page_keep_logs: function() { BankshotStore.keepLogs(); },

  bankshot_page_blit: function(rgba, x, y, w, h, canvasW, canvasH) {
    var page = Module['bankshotPage'];
    if (page) page.blit(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h, canvasW, canvasH);
  },

  bankshot_page_vibrate: function(ms) {
    if (typeof navigator !== 'undefined' && navigator.vibrate) return navigator.vibrate(ms) ? 1 : 0;
    return 0;
  },

  bankshot_page_open_url: function(url) {
    url = UTF8ToString(url);
    // A store page of a phone's own (market://) has no meaning in a browser.
    if (/^https?:/.test(url)) window.open(url, '_blank', 'noopener');
    else console.log('bankshot: would open ' + url);
  },

  bankshot_page_reply: function(text) {
    var page = Module['bankshotPage'];
    if (page) page.reply(UTF8ToString(text));
  },
});
