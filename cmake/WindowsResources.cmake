# The resources a Windows program carries: the manifest (cmake/windows/
# program.manifest: UTF-8 as the process's code page, so that arguments come
# as UTF-8) and a version block with the program's description.
enable_language(RC)

function(kavinta_windows_resources target description)
  set(KAVINTA_RC_NAME ${target})
  set(KAVINTA_RC_DESCRIPTION ${description})
  set(KAVINTA_RC_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
