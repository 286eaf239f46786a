# Precompiled headers. Most of a debug build's compile time went into parsing
# the same Qt and GoogleTest headers again for every source, so each kind of
# target shares one precompiled header of them:
#   qtcore       libraries and programs on Qt Core alone
#   qtwidgets    libraries and programs on Qt Widgets
#   testcore     tests on Qt Core alone (GoogleTest, Qt Test)
#   testwidgets  tests on the shared test library (tests/common)
# Each header is built by a small object library of its own, so no target
# waits for the sources of another before it compiles. A target is given the
# header of its kind only when its compile flags are those of that kind's
# object library (the compiler refuses a precompiled header built otherwise);
# any other target is built as before.

# A compiler cache does not reuse its results for sources compiled with a
# precompiled header, so a build through ccache keeps its cache instead.
set(pch_default ON)
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(pch_default OFF)
endif()
option(QUORVANE_PCH "Share precompiled Qt and GoogleTest headers between targets" ${pch_default})

set(QUORVANE_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# Every library and executable defined in <dir> and its subdirectories.
function(_quorvane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quorvane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# What <target> reaches through the links that carry compile usage: the
# imported targets (Qt, GoogleTest) into <external>, and into <definitions>
# the compile definitions and options of the target and of the project
# targets it reaches.
function(_quorvane_reach target external definitions)
  set(seen "")
  set(ext "")
  set(defs "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR t MATCHES "^\\$<" OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      list(APPEND ext ${t})
      continue()
    endif()
    if(t STREQUAL target)
      set(properties LINK_LIBRARIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    else()
      set(properties INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
    endif()
    list(POP_FRONT properties links_property)
    get_target_property(links ${t} ${links_property})
    if(links)
      list(APPEND queue ${links})
    endif()
    foreach(property IN LISTS properties)
      get_target_property(values ${t} ${property})
      if(values)
        list(APPEND defs ${values})
      endif()
    endforeach()
  endwhile()
  foreach(list ext defs)
    list(REMOVE_DUPLICATES ${list})
    list(SORT ${list})
  endforeach()
  set(${external} "${ext}" PARENT_SCOPE)
  set(${definitions} "${defs}" PARENT_SCOPE)
endfunction()

# The kind of <target> (see above) from the imported targets it reaches, or
# empty.
function(_quorvane_pch_kind target out)
  _quorvane_reach(${target} ext defs)
  set(kind "")
  if(ext STREQUAL "Qt6::Core")
    set(kind qtcore)
  elseif(ext STREQUAL "GTest::gtest;Qt6::Core;Qt6::Test")
    set(kind testcore)
  elseif("Qt6::Widgets" IN_LIST ext)
    list(REMOVE_ITEM ext Qt6::Core Qt6::Gui Qt6::Widgets)
    list(REMOVE_ITEM ext GTest::gmock)
    if(NOT ext)
      set(kind qtwidgets)
    elseif(ext STREQUAL "GTest::gtest;Qt6::Test")
      set(kind testwidgets)
    endif()
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# The object library that builds the precompiled header of <kind> in the
# current directory. The tests on Qt Widgets are those on tests/common: their
# header is built with that library's definitions.
function(_quorvane_pch_host kind host)
  set(name pch_${kind})
  if(NOT TARGET ${name})
    add_library(${name} OBJECT ${QUORVANE_PCH_DIR}/empty.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    if(kind STREQUAL "qtcore")
      target_link_libraries(${name} PRIVATE Qt6::Core)
    elseif(kind STREQUAL "qtwidgets")
      target_link_libraries(${name} PRIVATE Qt6::Widgets)
    elseif(kind STREQUAL "testcore")
      target_link_libraries(${name} PRIVATE Qt6::Test GTest::gtest)
    else()
      target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
      if(TARGET test_common)
        get_target_property(defs test_common INTERFACE_COMPILE_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${defs})
        get_target_property(dirs test_common INTERFACE_INCLUDE_DIRECTORIES)
        target_include_directories(${name} PRIVATE ${dirs})
      endif()
    endif()
    target_precompile_headers(${name} PRIVATE ${QUORVANE_PCH_DIR}/${kind}.h)
  endif()
  set(${host} ${name} PARENT_SCOPE)
endfunction()

# Loading a precompiled header costs more than a source that includes
# next to nothing: the version record and a target's moc sources where none
# of its headers has a Q_OBJECT (the moc file is then empty) go without.
function(_quorvane_pch_skip_small target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(moc FALSE)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    if(path MATCHES "^${PRODUCT_GENERATED_DIR}/")
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    elseif(path MATCHES "\\.h$" AND NOT moc)
      file(STRINGS ${path} qobject REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(qobject)
        set(moc TRUE)
      endif()
    endif()
  endforeach()
  if(NOT moc)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Gives each library and executable below <dir> whose kind is one of the
# kinds that follow the precompiled header of its kind, when its compile
# definitions and options are those of the kind's object library. The
# object libraries are made in the current directory: the tests' kinds must
# be made in the tests' own directory, as Qt Test's definitions name the
# directory of the target.
function(quorvane_precompile_headers dir)
  if(NOT QUORVANE_PCH)
    return()
  endif()
  set(kinds ${ARGN})
  _quorvane_targets_below(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^pch_")
      continue()
    endif()
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(reuse OR own)
      continue()
    endif()
    _quorvane_pch_kind(${target} kind)
    if(NOT kind OR NOT kind IN_LIST kinds)
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(kind MATCHES "^test" AND NOT source_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      continue()
    endif()
    _quorvane_pch_host(${kind} host)
    _quorvane_reach(${target} ext defs)
    _quorvane_reach(${host} host_ext host_defs)
    if(defs STREQUAL host_defs)
      target_precompile_headers(${target} REUSE_FROM ${host})
      _quorvane_pch_skip_small(${target})
    else()
      message(STATUS "${target}: no precompiled header (compile flags of its own)")
    endif()
  endforeach()
endfunction()

if(QUORVANE_PCH)
  # A precompiled header that the compiler refuses is said so, not skipped.
  add_compile_options(-Winvalid-pch)
endif()
