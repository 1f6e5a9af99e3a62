# What `cmake --install` puts under the prefix:
#
#   lib/TNData/           libTNData.so, the platform libraries, the run-time modules, the message files and
#                         the resources: the folder the library loads its modules and resources from
#   include/TNData/       the public headers, included as "scene/nodes/GroupNode.h" or "wbx/String16.h"
#   lib/cmake/TNData/     the package: find_package(TNData) gives TNData::TNData
#
# The platform libraries keep their short names, so they live in a folder of their own rather than beside
# the system's libraries. Every installed object finds its neighbours through $ORIGIN.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TND_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/TNData)
set(TND_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/TNData)
set(TND_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TNData)

set(tnd_exported TNData)
foreach(lib win kpl wbx bqge pke qg jp)
    if(TARGET ${lib})
        list(APPEND tnd_exported ${lib})
    endif()
endforeach()
install(TARGETS ${tnd_exported} EXPORT TNDataTargets
    LIBRARY DESTINATION ${TND_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${TND_INSTALL_INCLUDEDIR})

# Modules are loaded by name from the libraries' folder; nothing links them.
foreach(module TNCore VXRScene)
    if(TARGET ${module})
        install(TARGETS ${module} LIBRARY DESTINATION ${TND_INSTALL_LIBDIR})
    endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/src/module/TnRes.msg DESTINATION ${TND_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/jp/resources/ DESTINATION ${TND_INSTALL_LIBDIR})

foreach(root src platform)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/${root}/ DESTINATION ${TND_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.inc"
        PATTERN "resources" EXCLUDE)
endforeach()

install(EXPORT TNDataTargets NAMESPACE TNData:: DESTINATION ${TND_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TNDataConfig.cmake.in
    ${CMAKE_BINARY_DIR}/TNDataConfig.cmake INSTALL_DESTINATION ${TND_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TNDataConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TNDataConfig.cmake ${CMAKE_BINARY_DIR}/TNDataConfigVersion.cmake
    DESTINATION ${TND_INSTALL_CMAKEDIR})
