list(APPEND TAVRO_SOURCES
  src/targets/db2.cpp
  src/targets/identifiers.cpp
  src/targets/mssql.cpp
  src/targets/mysql.cpp
  src/targets/oracle.cpp
  src/targets/postgresql.cpp
  src/targets/sybase.cpp
  src/targets/targets.cpp
)
