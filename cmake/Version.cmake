# The version of the project's own executables: a header for the code, and a
# fixed version record embedded in every executable so that the version
# lookup of the platform layer can read it back from the file.
set(QUORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/appversion.h.in ${QUORVANE_GENERATED_DIR}/appversion.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/versionstamp.cpp.in ${QUORVANE_GENERATED_DIR}/versionstamp.cpp @ONLY)

add_library(quorvane_version INTERFACE)
target_include_directories(quorvane_version INTERFACE ${QUORVANE_GENERATED_DIR})

# Adds the embedded version record to an executable.
function(quorvane_stamp_version target)
  target_sources(${target} PRIVATE ${QUORVANE_GENERATED_DIR}/versionstamp.cpp)
  target_link_libraries(${target} PRIVATE quorvane_version)
endfunction()
