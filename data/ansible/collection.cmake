# The collection's tarball, which `ansible-galaxy collection install` takes without a network:
# made by ansible-galaxy itself from a copy of the collection with its version filled in.
# Built with the program where ansible-galaxy is installed; the target says so where not.
set(COLLECTION_TARBALL ${PROJECT_BINARY_DIR}/quorvane-setup-${PROJECT_VERSION}.tar.gz)
set(COLLECTION_STAGE ${DATA_BINARY}/collection)
file(GLOB_RECURSE COLLECTION_FILES CONFIGURE_DEPENDS ${COLLECTION_SOURCE}/*)
find_program(ANSIBLE_GALAXY ansible-galaxy)
if(ANSIBLE_GALAXY)
    add_custom_command(OUTPUT ${COLLECTION_TARBALL}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${COLLECTION_STAGE}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${COLLECTION_SOURCE} ${COLLECTION_STAGE}
        COMMAND ${CMAKE_COMMAND} -E copy ${DATA_BINARY}/galaxy.yml ${COLLECTION_STAGE}/galaxy.yml
        COMMAND ${CMAKE_COMMAND} -E env ANSIBLE_HOME=${DATA_BINARY}/ansible-home
                ${ANSIBLE_GALAXY} collection build ${COLLECTION_STAGE}
                --output-path ${PROJECT_BINARY_DIR} --force
        DEPENDS ${COLLECTION_FILES} ${DATA_BINARY}/galaxy.yml
        COMMENT "Making the Ansible collection quorvane.setup"
        VERBATIM)
    add_custom_target(ansible_collection ALL DEPENDS ${COLLECTION_TARBALL})
else()
    add_custom_target(ansible_collection
        COMMAND ${CMAKE_COMMAND} -E echo "ansible-galaxy is not installed: apt install ansible-core"
        COMMAND ${CMAKE_COMMAND} -E false)
endif()
