list(APPEND TAVRO_SOURCES
  src/source/binding.cpp
  src/source/catalog_keys.cpp
  src/source/catalog_lists.cpp
  src/source/catalog_queries.cpp
  src/source/dbms_catalogs.cpp
  src/source/dbms_quirks.cpp
  src/source/float_text.cpp
  src/source/names.cpp
  src/source/odbc_source.cpp
  src/source/source_connection.cpp
  src/source/source_profile.cpp
  src/source/sqlite_schema.cpp
  src/source/statement.cpp
)
