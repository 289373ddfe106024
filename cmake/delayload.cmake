# cmake/delayload.cmake - delay-load import libraries (Windows build).
#
# A DLL linked through one of these is loaded by the first call into it,
# not by the loader before WinMain runs. Under Wine every DLL a program
# imports at load (and every DLL that one imports in turn) lengthens the
# time until its first window appears; the common dialogs, the shell's
# drop helpers, the sound API and COM are first needed by a user's command,
# so the program need not wait for them.
#
#   pv_delay_import_libs(<out-var> <dll>...)
# sets <out-var> to the delay-load libraries of the named system DLLs
# (names as for target_link_libraries: comdlg32, shell32...). Link them
# after the code that calls the DLLs and before the ordinary import
# libraries: the linker takes each function from the first library that
# defines it. Each is made once, at configure time, by dlltool from a .def
# that lists every function of MinGW's own import library of that DLL.

function(pv_delay_import_libs out)
  set(libs)
  set(dir ${CMAKE_BINARY_DIR}/delayimp)
  file(MAKE_DIRECTORY ${dir})
  foreach(dll ${ARGN})
    set(lib ${dir}/lib${dll}_delay.a)
    if(NOT EXISTS ${lib})
      find_library(PV_IMPLIB_${dll} NAMES ${dll} REQUIRED)
      execute_process(COMMAND ${CMAKE_NM} ${PV_IMPLIB_${dll}} OUTPUT_VARIABLE symbols
                      RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cannot list ${PV_IMPLIB_${dll}}")
      endif()
      # Each function of an import library has a code thunk (" T name").
      string(REGEX MATCHALL "[^\n]* T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
      set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
      foreach(t ${thunks})
        string(REGEX REPLACE ".* T " "" name "${t}")
        string(APPEND def "    ${name}\n")
      endforeach()
      file(WRITE ${dir}/${dll}.def "${def}")
      execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${dir}/${dll}.def --dllname ${dll}.dll
                              --output-delaylib ${lib}
                      RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "dlltool failed for ${dll}")
      endif()
    endif()
    list(APPEND libs ${lib})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
