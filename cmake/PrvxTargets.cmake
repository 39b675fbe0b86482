# Warnings for our own code. A status declared [[nodiscard]] (a failed file operation or text
# conversion) that is dropped stops the build.
set(PRVX_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror=unused-result)
# g++ 12 at -O3 reports -Wrestrict inside std::string's operator+ (GCC bug 105329), a false
# alarm that fires in any string concatenation; later versions are fixed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND PRVX_WARNINGS -Wno-restrict)
endif()

# prvx_library(<folder> [NAME <name>] [QT] [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One library per folder: every .cpp below the folder belongs to it, except the files of
# a nested folder that is a library of its own (system/gui) and app/main.cpp.
# DEPS are the libraries that the folder's headers expose to its users; PRIVATE_DEPS those that
# only its sources use (a static library still hands them on to the link, not to the compile).
# QT: a window library: Qt's moc, uic and rcc run on its headers, .ui forms and .qrc resources.
function(prvx_library folder)
  cmake_parse_arguments(ARG "QT" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  else()
    string(REPLACE "/" "_" name ${folder})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(folder STREQUAL "system")
    list(FILTER sources EXCLUDE REGEX "/system/gui/|/system/allocator_policy\\.cpp$")
  endif()
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  set(target prvx_${name})
  if(sources)
    if(ARG_QT)
      # Headers for moc (a Q_OBJECT header without a .cpp of its name too), forms and resources.
      file(GLOB_RECURSE qt_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
           ${PROJECT_SOURCE_DIR}/${folder}/*.ui ${PROJECT_SOURCE_DIR}/${folder}/*.qrc)
      list(APPEND sources ${qt_inputs})
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${PRVX_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The allocator of every executable (program, tools, tests, benchmarks): linked even where no
# symbol of its own is used, as it stands in for malloc and free. Sanitizer and fuzzing builds
# keep the C library's allocator, which they replace themselves.
set(PRVX_EXECUTABLE_LIBS "")
if(NOT PRVX_SANITIZE AND NOT PRVX_FUZZ AND NOT PRVX_SYSTEM_ALLOCATOR)
  set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
  set(CMAKE_LINK_LIBRARY_USING_NO_AS_NEEDED_SUPPORTED TRUE)
  set(PRVX_EXECUTABLE_LIBS "$<LINK_LIBRARY:NO_AS_NEEDED,mimalloc>")
  # The policy that keeps freed memory for good (system/allocator_policy.cpp), for the executables
  # that work on lines of megabytes in the editor: an object of the executable, not a library
  # member that the linker would leave out as nothing refers to it. The program and its tools go
  # without it, so that what they free goes back to the system.
  add_library(prvx_allocator_policy OBJECT ${PROJECT_SOURCE_DIR}/system/allocator_policy.cpp)
  # Its header only: the executables link the allocator themselves, as above.
  target_include_directories(prvx_allocator_policy PRIVATE $<TARGET_PROPERTY:mimalloc,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(prvx_allocator_policy PRIVATE ${PRVX_WARNINGS})
endif()

option(PRVX_UNITY_TESTS "Compile the test files several to a unit" ON)

# prvx_test(<name> SOURCES... [LIBS targets...] [QT | DISPLAY])
# One GoogleTest executable; QT tests run under Qt's offscreen platform with a QApplication.
# DISPLAY tests bring their own main, which starts an X server of their own and runs Qt on the
# real xcb platform: they never get the offscreen platform.
function(prvx_test name)
  cmake_parse_arguments(ARG "QT;DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # The tests' own code is little optimised and has line tables only: it runs the optimised
  # libraries either way, and compiles with a fifth less work (GoogleTest's expanded
  # assertions are much of what the optimiser and the debug information work on).
  target_compile_options(${name} PRIVATE ${PRVX_WARNINGS} $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
  target_compile_definitions(${name} PRIVATE
    PRVX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # The test files are compiled several to a unit: GoogleTest's templates are then instantiated
  # and its headers read once per unit instead of once per file, which takes most of the tests'
  # compile time. A file whose own names clash with another's is left out of the units.
  if(PRVX_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A test file's fixture in an anonymous namespace is no header's type, though the unit
    # includes the file.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ARG_DISPLAY)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${PRVX_EXECUTABLE_LIBS} ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Widgets)
  elseif(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_gtest_main.cpp)
    target_link_libraries(${name} PRIVATE ${PRVX_EXECUTABLE_LIBS} ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Widgets)
  else()
    target_link_libraries(${name} PRIVATE ${PRVX_EXECUTABLE_LIBS} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  set(env "PRVX_PLATFORM_ROOT=${CMAKE_BINARY_DIR}/test-platform-root/${name}"
          "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu --disable-background-networking"
          "QTWEBENGINE_DISABLE_SANDBOX=1")
  if(NOT ARG_DISPLAY)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # A display test takes seconds, and under a machine's full load up to a minute; one that waits
  # on a window nobody answers ends within three.
  set(timeout 300)
  if(ARG_DISPLAY)
    set(timeout 180)
  endif()
  string(REPLACE ";" "\\;" env "${env}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
endfunction()

# Tests of one folder: tests/<folder>/*.cpp.
function(prvx_folder_tests folder)
  cmake_parse_arguments(ARG "QT;DISPLAY" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" name ${folder})
  if(ARG_DISPLAY)
    prvx_test(test_${name} SOURCES ${sources} LIBS ${ARG_LIBS} DISPLAY)
  elseif(ARG_QT)
    prvx_test(test_${name} SOURCES ${sources} LIBS ${ARG_LIBS} QT)
  else()
    prvx_test(test_${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  endif()
endfunction()
