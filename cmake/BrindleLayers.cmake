# The layers of the core. brindle_layer(NAME [DEPENDS LAYER...] [PRIVATE_LIBS TARGET...]) makes
# the static library brindle_NAME from src/NAME/*.cpp, linked to the layers it depends on; a
# layer reaches itself and everything its dependencies reach. brindle_check_layers(), called
# after the last layer, adds the build step that fails when a file of a layer includes a header
# of a folder outside its reach (cmake/CheckLayers.cmake): a layer never sees the ones above it,
# so no include circle can form. The global property BRINDLE_LAYERS lists the layers in order.

function(brindle_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "DEPENDS;PRIVATE_LIBS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_library(brindle_${name} STATIC ${sources})
  target_include_directories(brindle_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(brindle_${name} PUBLIC Threads::Threads)
  set(reach ${name})
  foreach(dependency IN LISTS layer_DEPENDS)
    if(NOT TARGET brindle_${dependency})
      message(FATAL_ERROR "Layer ${name} depends on ${dependency}, which is not defined before it")
    endif()
    target_link_libraries(brindle_${name} PUBLIC brindle_${dependency})
    get_property(below GLOBAL PROPERTY BRINDLE_LAYER_REACH_${dependency})
    list(APPEND reach ${below})
  endforeach()
  if(layer_PRIVATE_LIBS)
    target_link_libraries(brindle_${name} PRIVATE ${layer_PRIVATE_LIBS})
  endif()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY BRINDLE_LAYER_REACH_${name} ${reach})
  set_property(GLOBAL APPEND PROPERTY BRINDLE_LAYERS ${name})
endfunction()

function(brindle_check_layers)
  get_property(layers GLOBAL PROPERTY BRINDLE_LAYERS)
  set(rules_file ${CMAKE_CURRENT_BINARY_DIR}/layer_rules.cmake)
  set(rules "set(BRINDLE_LAYERS ${layers})\n")
  set(checked_files)
  foreach(layer IN LISTS layers)
    get_property(reach GLOBAL PROPERTY BRINDLE_LAYER_REACH_${layer})
    string(APPEND rules "set(BRINDLE_LAYER_REACH_${layer} ${reach})\n")
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.h)
    list(APPEND checked_files ${files})
  endforeach()
  file(CONFIGURE OUTPUT ${rules_file} CONTENT "${rules}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DRULES_FILE=${rules_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked_files} ${rules_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that each layer includes only the layers below it"
    VERBATIM)
  add_custom_target(brindle_layer_check DEPENDS ${stamp})
  foreach(layer IN LISTS layers)
    add_dependencies(brindle_${layer} brindle_layer_check)
  endforeach()
endfunction()
