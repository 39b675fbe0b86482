include(GoogleTest)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(pugixml REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)  # the demo's pictures and the reference CRC-32 of the checksum tests
pkg_check_modules(ESEDB REQUIRED IMPORTED_TARGET libesedb)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
# The MIME reader's syntax: field values, parameters, transfer decodings.
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
# The scan allocates and frees small strings for every message it reads; glibc's allocator spends
# much of its time consolidating and searching bins under that load, a thread-caching allocator
# does not. Sanitizer and fuzzing builds keep the C library's allocator (they replace it themselves).
if(NOT PRVX_SANITIZE AND NOT PRVX_FUZZ)
  find_package(mimalloc REQUIRED)
endif()
if(PRVX_WITH_QT)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets WebEngineWidgets PrintSupport Test)
endif()
if(PRVX_BUILD_BENCH AND NOT PRVX_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
# The program's pictures are SVG; the lock-key panes of the status bar read the X keyboard.
if(PRVX_WITH_QT)
  find_package(Qt6 REQUIRED COMPONENTS Svg)
  find_package(X11 REQUIRED)
endif()
