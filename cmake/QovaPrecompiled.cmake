# Precompiled headers: the Qt and standard headers nearly every source includes, compiled once
# for all libraries and plug-ins (qova_pch_library) and once, with GoogleTest, for all test
# programs (qova_pch_test), instead of again in every source.
#
# A precompiled header is only taken where the compiler finds it fits (same optimisation-free
# macros, same language options); elsewhere the compiler reads the headers as usual, which is
# why the users get the Qt include folders as well. Macros that a user lacks make it unfit, so
# the two targets take QtCore's macros and no other Qt module's (QtTest, whose contents depend on
# those macros, stays out). -Winvalid-pch names any source that cannot take it.
set(QOVA_PCH_COMMON_HEADERS
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <optional> <set> <string> <thread> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QLoggingCategory> <QMap> <QMutex> <QObject> <QPointer> <QProcess> <QSet> <QString>
  <QStringList> <QThread> <QTimer> <QVariant> <QVariantList> <QVariantMap>
  <QImage> <QIcon> <QApplication> <QWidget> <QDBusConnection> <QDBusMessage>)
set(QOVA_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

set(QOVA_PCH_QT_INCLUDES
  $<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::DBus,INTERFACE_INCLUDE_DIRECTORIES>)

# qova_pch_target(<name> <interface library of its flags> <headers...>)
function(qova_pch_target name flags)
  set(src "${CMAKE_BINARY_DIR}/${name}.cpp")
  file(CONFIGURE OUTPUT "${src}" CONTENT "// Only carries the precompiled header.\n")
  add_library(${name} OBJECT "${src}")
  target_link_libraries(${name} PRIVATE qova_settings Qt6::Core ${flags})
  target_include_directories(${name} SYSTEM PRIVATE ${QOVA_PCH_QT_INCLUDES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

# qova_use_precompiled(<target> library|test)
function(qova_use_precompiled target kind)
  if(NOT QOVA_PRECOMPILE_HEADERS)
    return()
  endif()
  if(NOT TARGET qova_pch_${kind})
    if(kind STREQUAL "test")
      qova_pch_target(qova_pch_test "qova_test_flags;GTest::gtest;GTest::gmock"
        ${QOVA_PCH_COMMON_HEADERS} ${QOVA_PCH_TEST_HEADERS})
    else()
      qova_pch_target(qova_pch_library "" ${QOVA_PCH_COMMON_HEADERS})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM qova_pch_${kind})
  target_include_directories(${target} SYSTEM PRIVATE ${QOVA_PCH_QT_INCLUDES})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
