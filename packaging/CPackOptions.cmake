# Read by cpack for each generator it runs. The Debian packages take their summaries from the
# first lines of their own descriptions; CPack would otherwise put the project's one before each.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
