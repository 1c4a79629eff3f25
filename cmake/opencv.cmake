# OpenCV's core and imgproc (Debian: libopencv-imgproc-dev) as the independent reference of the
# tests and benchmarks. The product never links it. Native builds only.
if(NOT TARGET velmira_opencv)
  find_path(VELMIRA_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATHS /usr/include/opencv4)
  find_library(VELMIRA_OPENCV_CORE opencv_core)
  find_library(VELMIRA_OPENCV_IMGPROC opencv_imgproc)
  if(NOT VELMIRA_OPENCV_INCLUDE_DIR OR NOT VELMIRA_OPENCV_CORE OR NOT VELMIRA_OPENCV_IMGPROC)
    message(FATAL_ERROR "OpenCV imgproc not found: install libopencv-imgproc-dev (scripts/setup.sh does)")
  endif()
  add_library(velmira_opencv INTERFACE)
  target_include_directories(velmira_opencv SYSTEM INTERFACE ${VELMIRA_OPENCV_INCLUDE_DIR})
  target_link_libraries(velmira_opencv INTERFACE ${VELMIRA_OPENCV_IMGPROC} ${VELMIRA_OPENCV_CORE})
endif()
