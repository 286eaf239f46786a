# The version of the project's own executables (both programs and wincmd): a
# header for the code, and a fixed version record embedded in every
# executable so that the version lookup of the platform layer can read it
# back from the file.
set(PRODUCT_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/appversion.h.in ${PRODUCT_GENERATED_DIR}/appversion.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/versionstamp.cpp.in ${PRODUCT_GENERATED_DIR}/versionstamp.cpp @ONLY)

add_library(product_version INTERFACE)
target_include_directories(product_version INTERFACE ${PRODUCT_GENERATED_DIR})

# Adds the embedded version record to an executable.
function(product_stamp_version target)
  target_sources(${target} PRIVATE ${PRODUCT_GENERATED_DIR}/versionstamp.cpp)
  target_link_libraries(${target} PRIVATE product_version)
endfunction()
