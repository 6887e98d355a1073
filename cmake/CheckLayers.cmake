# cmake -DSOURCE_DIR=src -DRULES_FILE=layer_rules.cmake -P CheckLayers.cmake
#
# Fails, naming every offending include, when a file in SOURCE_DIR/LAYER/ includes a header
# "FOLDER/..." whose folder is not in that layer's reach. RULES_FILE sets BRINDLE_LAYERS and,
# for each layer, BRINDLE_LAYER_REACH_<layer>: the layer itself and the layers below it.
cmake_minimum_required(VERSION 3.25)
include(${RULES_FILE})
set(offences)
foreach(layer IN LISTS BRINDLE_LAYERS)
  file(GLOB files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([A-Za-z0-9_]+)/([^\"]*)\".*$" "\\1" folder "${line}")
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(NOT folder IN_LIST BRINDLE_LAYER_REACH_${layer})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(REPLACE ";" " " reach "${BRINDLE_LAYER_REACH_${layer}}")
        list(APPEND offences "  ${shown} includes ${header}: ${layer} may include only ${reach}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n" report)
  message(FATAL_ERROR "Includes across the layers (each layer sees only those below it):\n${report}")
endif()
