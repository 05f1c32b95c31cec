# How qmlcachegen compiles the QML modules. By default bindings and functions become C++ (ahead of
# time); with VORLU_QML_AOT off, the caches hold byte code only and the engine runs it. The
# sanitizer tree turns it off: its tests check the project's C++, and a screen's QML cache then
# compiles in a quarter to a third of the time under AddressSanitizer.
option(VORLU_QML_AOT "Compile QML bindings and functions to C++ (off: byte code only)" ON)

function(vorlu_qml_bytecode_only dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(uri ${t} QT_QML_MODULE_URI)
    if(uri)
      set_property(TARGET ${t} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vorlu_qml_bytecode_only("${sub}")
  endforeach()
endfunction()

# Once every module exists: the arguments are read when the build files are written.
if(NOT VORLU_QML_AOT)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vorlu_qml_bytecode_only "${CMAKE_SOURCE_DIR}")
endif()
