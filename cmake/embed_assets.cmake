# orvane_embed_assets(<target> DIR <folder> FUNCTION <name> [BUILT_BY <stamp>])
# Adds to <target> a generated source that defines
#   const orvane::platform::EmbeddedAssetTable& orvane::platform::<name>();
# holding every file below <folder>, Brotli-compressed, keyed "/relative/path".
# The table is regenerated when a file below the folder is added, removed or changed,
# or, for a folder that the build itself writes, when the <stamp> of that step changes.
function(orvane_embed_assets target)
  cmake_parse_arguments(ARG "" "DIR;FUNCTION;BUILT_BY" "" ${ARGN})
  if(ARG_BUILT_BY)
    set(inputs ${ARG_BUILT_BY})
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${ARG_DIR}/*)
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND orvane_embed_assets ${ARG_DIR} ${output} ${ARG_FUNCTION}
    DEPENDS orvane_embed_assets ${inputs}
    COMMENT "Embedding ${ARG_DIR} as ${ARG_FUNCTION}()"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
