list(APPEND TAVRO_SOURCES
  src/source/binding.cpp
  src/source/catalog_lists.cpp
  src/source/names.cpp
  src/source/odbc_source.cpp
  src/source/statement.cpp
)
