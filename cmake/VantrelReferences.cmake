# The reference libraries that tests and benchmarks check the program
# against (never linked into the program itself), found once for every
# folder. The tests need each of them: a machine without one fails here, at
# configure time, saying what to install.
function(vantrel_require_reference name package)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR
      "${name} was not found. The tests check the program against it; install "
      "${package} (scripts/install-deps installs every package the build needs).")
  endif()
endfunction()

find_package(Eigen3 NO_MODULE QUIET)
vantrel_require_reference(Eigen3 libeigen3-dev)
find_package(Ceres QUIET)
vantrel_require_reference(Ceres libceres-dev)
find_package(OpenCV QUIET COMPONENTS core calib3d imgproc)
vantrel_require_reference(OpenCV libopencv-dev)
