# Bundle resources the program loads by name, compiled into tonvale_model as
# Qt resources under ":/" with their flat file names (":/MY2Ccurve.txt").
# Every file here is generated from data/ by tools/ (see tools/README.md);
# tests/resources checks that the scripts reproduce them byte for byte.
set(TONVALE_RESOURCE_FILES
    kTXTIlluminantCurves.txt
    MY2Ccurve.txt
    C2MYcurve.txt
    GRAColCMYcurve.txt
    GRAColKcurve.txt
    ISO_A.txt
    ISO_B.txt
    ISO_C.txt
    ISO_D.txt
    ISO_E.txt
    ISO_F.txt
    GRACoL1plus_JSON.txt
    FOGRA51_JSON.txt
    targ_IT874.txt
    targ_P2P25.txt
    targ_P2P23.txt
)
# Included by src/CMakeLists.txt: a generated source must be made in the
# folder of the target that compiles it. The compiled resource source is one
# of tonvale_model's own sources, so the
# static library carries its data: a program linking tonvale_model alone gets
# the tables. The model registers them on first use (ResourceTexts), which
# also keeps the linker from dropping them.
set(qrc "<RCC>\n  <qresource prefix=\"/\">\n")
foreach(file IN LISTS TONVALE_RESOURCE_FILES)
    string(APPEND qrc "    <file alias=\"${file}\">${CMAKE_CURRENT_LIST_DIR}/${file}</file>\n")
endforeach()
string(APPEND qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tonvale_resources.qrc CONTENT "${qrc}")
qt_add_resources(tonvale_resource_sources ${CMAKE_CURRENT_BINARY_DIR}/tonvale_resources.qrc)
target_sources(tonvale_model PRIVATE ${tonvale_resource_sources})
