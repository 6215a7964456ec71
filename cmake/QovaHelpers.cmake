# One helper per kind of target, so each folder's build file stays a few lines.

# qova_add_library(<name> [SOURCES ...] [GLOB_DIR <dir>] [LIBS ...])
# A shared library of one layer, placed in the bundle's Frameworks folder.
# Without SOURCES, every .cpp/.h in the calling folder (not its subfolders) is taken.
function(qova_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} SHARED ${A_SOURCES})
  target_link_libraries(${name} PUBLIC qova_settings ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${name} PRIVATE ${QOVA_NO_UNDEFINED_FLAG})
  qova_use_precompiled(${name} library)
  # The bundle tree is relocatable: a library finds its neighbours in Frameworks through
  # $ORIGIN, in the build tree as wherever the tree is moved.
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QOVA_FRAMEWORKS_DIR}
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# qova_set_bundle_rpath(<target> <folder the target's file lies in>)
# The target finds the libraries of the bundle's Frameworks folder relative to itself.
function(qova_set_bundle_rpath target folder)
  file(RELATIVE_PATH to_frameworks "${folder}" "${QOVA_FRAMEWORKS_DIR}")
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${to_frameworks}"
    BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# qova_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [NEEDS_X] [NEEDS_BUS] [OWN_MAIN])
# A GoogleTest executable run by CTest. Unless OWN_MAIN, it gets the shared main of
# tests/support, which makes a QApplication and, on request, first starts a private X server
# (NEEDS_X, Qt then runs on xcb against it) and a private session bus (NEEDS_BUS). Tests get
# their own temporary folders too: none of them sees the user's folders, display or bus.
# The shared main is compiled once (qova_test_main); what the program asks for reaches it
# through a one-line source made for each program.
function(qova_add_test name)
  cmake_parse_arguments(A "NEEDS_X;NEEDS_BUS;OWN_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(main_src)
  if(NOT A_OWN_MAIN)
    set(main_src "${CMAKE_CURRENT_BINARY_DIR}/${name}_needs.cpp")
    set(needs_x false)
    set(needs_bus false)
    if(A_NEEDS_X)
      set(needs_x true)
    endif()
    if(A_NEEDS_BUS)
      set(needs_bus true)
    endif()
    file(CONFIGURE OUTPUT "${main_src}" CONTENT
      "namespace qova::test {\nextern const bool kTestNeedsX = ${needs_x};\nextern const bool kTestNeedsBus = ${needs_bus};\n}\n")
    set_source_files_properties("${main_src}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_AUTOMOC ON)
  endif()
  add_executable(${name} ${A_SOURCES} ${main_src})
  # Test sources rarely declare Qt objects in headers, so the moc output of most programs is empty:
  # loading the precompiled header for it would cost more than the rare real one saves.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_link_libraries(${name} PRIVATE qova_settings qova_test_flags qova_test_support GTest::gtest GTest::gmock Qt6::Widgets ${A_LIBS})
  if(NOT A_OWN_MAIN)
    target_link_libraries(${name} PRIVATE qova_test_main)
  endif()
  qova_use_precompiled(${name} test)
  target_compile_definitions(${name} PRIVATE
    QOVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QOVA_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QOVA_TEST_NEEDS_X=$<BOOL:${A_NEEDS_X}>
    QOVA_TEST_NEEDS_BUS=$<BOOL:${A_NEEDS_BUS}>)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  if(QOVA_SANITIZE)
    # The programs a test starts inherit these too. Suppressions: see the files.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/leaks.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/undefined.supp;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/thread.supp")
  endif()
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# qova_add_bundle(<target> CLASS <principal class> OUTPUT_DIR <PlugIns folder> SOURCES ...
#                 [LIBS ...] [RESOURCES_DIR <dir>])
# A plug-in bundle: <Class>.bundle/Contents/{Info.plist, MacOS/<Class>.so, Resources/}.
# The shared object exports one extern "C" registration function named after the class.
function(qova_add_bundle target)
  cmake_parse_arguments(A "" "CLASS;OUTPUT_DIR;RESOURCES_DIR;EXECUTABLE" "SOURCES;LIBS" ${ARGN})
  if(NOT A_EXECUTABLE)
    set(A_EXECUTABLE ${A_CLASS})
  endif()
  set(contents "${A_OUTPUT_DIR}/${A_CLASS}.bundle/Contents")
  add_library(${target} MODULE ${A_SOURCES})
  target_link_libraries(${target} PRIVATE qova_settings ${A_LIBS})
  target_link_options(${target} PRIVATE ${QOVA_NO_UNDEFINED_FLAG})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${A_EXECUTABLE} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${contents}/MacOS"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  qova_use_precompiled(${target} library)
  qova_set_bundle_rpath(${target} "${contents}/MacOS")
  set(QOVA_BUNDLE_PRINCIPAL_CLASS ${A_CLASS})
  set(QOVA_BUNDLE_EXECUTABLE ${A_EXECUTABLE})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/BundleInfo.plist.in "${contents}/Info.plist" @ONLY)
  if(A_RESOURCES_DIR)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${A_RESOURCES_DIR}" "${contents}/Resources")
  endif()
endfunction()

# qova_add_action_plugin(<Class> [SHARED_SOURCES ...] [ENGINE_SOURCES ...] [EDITOR_SOURCES ...]
#                        [RESOURCES_DIR <dir>] [IMAGES <file> ...] [LIBS ...])
# One action family, built from its folder: the data model (SHARED_SOURCES) goes into both
# halves, the run code (ENGINE_SOURCES) makes the engine half <Class>.bundle in the engine's
# PlugIns folder, the editing view (EDITOR_SOURCES) the editor half in the editor's. Each half
# links QVAction and gets the family's string tables and model images (each IMAGES file, e.g.
# "pause.tiff", is the drawing resources/model-images/pause.svg rendered at build time). The
# editor half also links qova_plugin_editor (the editing views' base and the editor's shared
# widgets). The targets are <Class>_engine and
# <Class>_editor; sources see QOVA_ENGINE_HALF or QOVA_EDITOR_HALF defined.
function(qova_add_action_plugin cls)
  cmake_parse_arguments(A "" "RESOURCES_DIR" "SHARED_SOURCES;ENGINE_SOURCES;EDITOR_SOURCES;IMAGES;LIBS" ${ARGN})
  if(A_RESOURCES_DIR AND NOT IS_ABSOLUTE "${A_RESOURCES_DIR}")
    set(A_RESOURCES_DIR "${CMAKE_CURRENT_SOURCE_DIR}/${A_RESOURCES_DIR}")
  endif()
  foreach(half engine editor)
    string(TOUPPER ${half} HALF)
    if(NOT A_${HALF}_SOURCES)
      continue()
    endif()
    set(target ${cls}_${half})
    set(resources_arg)
    if(A_RESOURCES_DIR)
      set(resources_arg RESOURCES_DIR "${A_RESOURCES_DIR}")
    endif()
    set(half_libs)
    if(half STREQUAL "editor")
      set(half_libs qova_plugin_editor)
    endif()
    qova_add_bundle(${target} CLASS ${cls} OUTPUT_DIR "${QOVA_${HALF}_PLUGINS_DIR}"
      SOURCES ${A_SHARED_SOURCES} ${A_${HALF}_SOURCES}
      LIBS QVAction ${A_LIBS} ${half_libs}
      ${resources_arg})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE QOVA_${HALF}_HALF)
    set(resources "${QOVA_${HALF}_PLUGINS_DIR}/${cls}.bundle/Contents/Resources")
    set(images)
    set(drawings)
    foreach(file ${A_IMAGES})
      get_filename_component(name "${file}" NAME_WLE)
      list(APPEND images "${resources}/${file}")
      list(APPEND drawings "${PROJECT_SOURCE_DIR}/resources/model-images/${name}.svg")
    endforeach()
    if(A_IMAGES)
      add_custom_command(OUTPUT ${images}
        COMMAND qova_render_drawings "${PROJECT_SOURCE_DIR}/resources/model-images" "${resources}" 128 ${A_IMAGES}
        DEPENDS qova_render_drawings ${drawings}
        VERBATIM)
      add_custom_target(${target}_images DEPENDS ${images})
      add_dependencies(${target} ${target}_images)
    endif()
  endforeach()
endfunction()
