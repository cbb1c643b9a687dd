# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers. Nearly every source includes a few Qt, GoogleTest and
# standard headers whose parsing costs more than the source itself (in the
# sanitized build most of a source's compile time). Each kind of target parses
# them once into a precompiled header:
#
#   model        tonvale_model and the model-side programs (Qt Core only)
#   ui           tonvale_ui and the programs built on it (adds Widgets)
#   model_test   the GoogleTest programs
#   ui_test      the QtTest window programs
#
# The libraries compile at -O1 and own their header; the test programs compile
# at -O0 and share one header per kind, made by a small object library of its
# own (GCC takes a precompiled header only with the flags it was made with;
# -Winvalid-pch and -Werror turn a mismatch into an error).
option(TONVALE_PRECOMPILE "Precompile the common Qt, GoogleTest and standard headers" ON)

set(TONVALE_PCH_HEADERS_model
    <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <limits> <map>
    <memory> <mutex> <optional> <stdexcept> <string> <utility> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QPointer> <QString> <QStringList> <QStringView>)
set(TONVALE_PCH_HEADERS_ui ${TONVALE_PCH_HEADERS_model}
    <QApplication> <QCheckBox> <QComboBox> <QHeaderView> <QImage> <QLabel>
    <QLineEdit> <QPainter> <QPushButton> <QTimer> <QWidget>)
set(TONVALE_PCH_HEADERS_model_test ${TONVALE_PCH_HEADERS_model} <QTemporaryDir> <gtest/gtest.h>)
# Not Qt Test's own headers: they read QT_TESTCASE_BUILDDIR and
# QT_TESTCASE_SOURCEDIR, which differ from program to program. What <QtTest>
# costs is the whole of Qt Core that it includes, and that is precompiled.
set(TONVALE_PCH_HEADERS_ui_test ${TONVALE_PCH_HEADERS_ui} <QTemporaryDir> <QtCore/QtCore>)

# tonvale_precompile(<target> <kind>): <target> makes and uses the header of
# <kind> (a library, or the holder of a test kind's header).
function(tonvale_precompile target kind)
    if(TONVALE_PRECOMPILE)
        target_precompile_headers(${target} PRIVATE ${TONVALE_PCH_HEADERS_${kind}})
    endif()
endfunction()

# tonvale_precompile_reuse(<target> <holder>): <target> uses the header that
# <holder> made; both must compile with the same flags.
function(tonvale_precompile_reuse target holder)
    if(TONVALE_PRECOMPILE)
        target_precompile_headers(${target} REUSE_FROM ${holder})
    endif()
endfunction()

if(TONVALE_PRECOMPILE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # ccache caches a compile that uses a precompiled header only when it sees
    # the header through the preprocessor's output.
    target_compile_options(tonvale_compile_options INTERFACE -fpch-preprocess)
endif()
