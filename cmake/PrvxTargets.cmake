# Warnings for our own code.
set(PRVX_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
# g++ 12 at -O3 reports -Wrestrict inside std::string's operator+ (GCC bug 105329), a false
# alarm that fires in any string concatenation; later versions are fixed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND PRVX_WARNINGS -Wno-restrict)
endif()

# prvx_library(<folder> [NAME <name>] [DEPS <targets>...])
# One library per folder: every .cpp below the folder belongs to it, except the files of
# a nested folder that is a library of its own (system/gui) and app/main.cpp.
function(prvx_library folder)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  else()
    string(REPLACE "/" "_" name ${folder})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(folder STREQUAL "system")
    list(FILTER sources EXCLUDE REGEX "/system/gui/")
  endif()
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  set(target prvx_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${PRVX_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${PRVX_COMMON_LIBS})
    if(name MATCHES "^(controls|app|results|settings|compare|system_gui)$")
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${PRVX_COMMON_LIBS})
  endif()
endfunction()

# Third-party libraries that every headless library may use.
set(PRVX_COMMON_LIBS ICU::uc ICU::i18n ICU::data pugixml::pugixml CURL::libcurl
    PkgConfig::ESEDB PkgConfig::GUMBO PkgConfig::XXHASH PkgConfig::NETTLE Threads::Threads)
if(NOT PRVX_SANITIZE AND NOT PRVX_FUZZ)
  # Linked even where no symbol of its own is used: it stands in for malloc and free.
  set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
  set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED_SUPPORTED TRUE)
  list(PREPEND PRVX_COMMON_LIBS "$<LINK_LIBRARY:NO_AS_NEEDED,mimalloc>")
endif()

# prvx_test(<name> SOURCES... [LIBS targets...] [QT])
# One GoogleTest executable; QT tests run under Qt's offscreen platform with a QApplication.
function(prvx_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PRVX_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    PRVX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_gtest_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Widgets)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  set(env "PRVX_PLATFORM_ROOT=${CMAKE_BINARY_DIR}/test-platform-root/${name}"
          "QT_QPA_PLATFORM=offscreen"
          "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu --disable-background-networking"
          "QTWEBENGINE_DISABLE_SANDBOX=1")
  string(REPLACE ";" "\\;" env "${env}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# Tests of one folder: tests/<folder>/*.cpp.
function(prvx_folder_tests folder)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" name ${folder})
  if(ARG_QT)
    prvx_test(test_${name} SOURCES ${sources} LIBS ${ARG_LIBS} QT)
  else()
    prvx_test(test_${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  endif()
endfunction()
