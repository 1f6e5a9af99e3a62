# One class per name in the whole program. With link-time optimisation g++ compares the classes of the
# translation units of one link, but the platform libraries, the library, the modules and every program are
# links of their own, so a class defined again in another of them would go unseen. This one more link takes
# the objects of every target of the tree at once, the programs' mains and other symbols they each define
# allowed twice, and makes nothing that is installed or run.

function(tnd_collect_objects directory out)
    set(objects ${${out}})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            list(APPEND objects $<TARGET_OBJECTS:${target}>)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        tnd_collect_objects(${subdirectory} objects)
    endforeach()
    set(${out} ${objects} PARENT_SCOPE)
endfunction()

set(tnd_all_objects)
tnd_collect_objects(${CMAKE_SOURCE_DIR} tnd_all_objects)
add_library(tnd_one_definition SHARED ${tnd_all_objects})
set_target_properties(tnd_one_definition PROPERTIES LINKER_LANGUAGE CXX LIBRARY_OUTPUT_DIRECTORY
                                                                       ${CMAKE_BINARY_DIR}/one-definition)
# Only the comparison of classes matters: no code worth running is made, and symbols that several programs
# define differently (their mains) are not compared; each program's own link compares its symbols.
target_link_options(tnd_one_definition PRIVATE -Wl,--allow-multiple-definition -Wno-lto-type-mismatch -O0 -g0)
