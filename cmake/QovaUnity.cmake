# Unity builds: each target's sources are compiled in batches, one translation unit per batch,
# so that the precompiled header is loaded, the Qt and test-framework templates instantiated and
# their debug information written once per batch instead of once per source. That takes about
# half of the build's processor time. QOVA_UNITY_BUILD=OFF compiles every source on its own (a
# missing include that a batch hides shows up there).
option(QOVA_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(CMAKE_UNITY_BUILD ${QOVA_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 12)

# Sources that cannot share a translation unit with the others of their target (names of their
# own at file scope that another source of the target uses as well, or macros, such as Xlib's,
# that would reach the sources after them), relative to the top folder.
set(QOVA_UNITY_SEPARATE_SOURCES
  Qova/app/QVMissingDevicesWindow.cpp
  Qova/contexts/QVContextsManager.cpp
  Qova/devices/QVUSBManager.cpp
  Qova/runner/QVTester.cpp
  QovaEditor/Plugins/CommandShortcut/CommandShortcutEditor.cpp
  QovaEditor/Plugins/MenuShortcut/MenuShortcutEditor.cpp
  QovaEditor/Plugins/MessageShortcut/MessageShortcutEditor.cpp
  QovaEditor/Plugins/WindowShortcut/WindowShortcutData.cpp
  QovaEditor/Plugins/WindowShortcut/WindowShortcutEditor.cpp
  QovaEditor/core/QVShortcut.cpp
  QovaEditor/editors/LEUSBView.cpp
  QovaEditor/lists/QVEContextsModel.cpp
  QovaEditor/lists/QVEContextsOutline.cpp
  QovaEditor/lists/QVELaunchersModel.cpp
  QovaEditor/menus-palettes/QVEPaletteEditorWindow.cpp
  QovaEditor/menus-palettes/QVMenu.cpp
  QovaEditor/menus-palettes/QVPalette.cpp
  platform/accessibility/linux/AtSpiAccessibility.cpp
  platform/accessibility/linux/AtSpiFileManager.cpp
  platform/input/KeyboardLayout.cpp
  platform/input/x11/X11InputPoster.cpp
  platform/input/x11/X11KeyTyper.cpp
  tests/accessibility_actions_e2e/ShippedEditorDesktopTest.cpp
  tests/editor_launcher/ContextEditorTest.cpp
  tests/editor_launcher/RulePanelTest.cpp
  tests/engine/EngineFixture.cpp
  tests/engine_launchers/LauncherModelTest.cpp
  tests/keycodes/KeyboardLayoutTest.cpp
  tests/menus_palettes/StoreSignalsTest.cpp
  tests/plugins_editor/CommandEditorTest.cpp
  tests/plugins_editor/FolderEditorTest.cpp
)

function(qova_unity_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qova_unity_collect_targets("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Marks the listed sources in every target that compiles them.
function(qova_unity_apply_separate_sources)
  if(NOT QOVA_UNITY_BUILD OR NOT QOVA_UNITY_SEPARATE_SOURCES)
    return()
  endif()
  set(separate)
  foreach(path ${QOVA_UNITY_SEPARATE_SOURCES})
    list(APPEND separate "${PROJECT_SOURCE_DIR}/${path}")
  endforeach()
  qova_unity_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE absolute)
      if(absolute IN_LIST separate)
        set_source_files_properties("${absolute}" TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
