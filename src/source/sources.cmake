# src/source: the source database, as the rest of the system reads it. The connection
# (source_connection: environment and connection handles, the last failure's text) and the
# profile of the source's differences it fills once after connecting (source_profile); the
# export cursor (export_cursor.h, statement.cpp, binding.cpp: the current table's statement,
# columns, binding and fetch); the catalog reader (catalog_reader.h, catalog_*.cpp: tables,
# views, keys, indexes, defaults, comments, every row bound from a table of its columns); and
# OdbcSource (odbc_source.h), which composes the three for its callers. Rules worked out from
# the profile: dbms_quirks, dbms_catalogs, sqlite_schema, names; value texts: float_text.
# Reads core/ and options/ only; tables/, export/, ddl/ and loaders/ read it.
list(APPEND TAVRO_SOURCES
  src/source/binding.cpp
  src/source/catalog_cache.cpp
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
