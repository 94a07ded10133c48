# Link-time optimisation for the libraries whose calls cross files on every
# task switch (the kernel, the virtual PC): in the optimised builds, where
# the compiler supports it, and never under the sanitizers, whose builds are
# for checking, not speed.
option(TOVRA_LTO "link-time optimisation of the kernel and the virtual PC (optimised builds)" ON)
include(CheckIPOSupported)
check_ipo_supported(RESULT TOVRA_LTO_OK OUTPUT TOVRA_LTO_WHY LANGUAGES C CXX)
if(NOT TOVRA_LTO_OK)
  message(STATUS "link-time optimisation unavailable: ${TOVRA_LTO_WHY}")
endif()

function(tovra_lto)
  if(NOT TOVRA_LTO OR NOT TOVRA_LTO_OK OR TOVRA_SANITIZE)
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES
      INTERPROCEDURAL_OPTIMIZATION_RELEASE ON
      INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON
      INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
  endforeach()
endfunction()
