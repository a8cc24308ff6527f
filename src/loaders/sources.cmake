list(APPEND TAVRO_SOURCES
  src/loaders/loaders.cpp
  src/loaders/loader_writers.cpp
  src/loaders/db2_loader.cpp
  src/loaders/oracle_loader.cpp
  src/loaders/bcp_loader.cpp
  src/loaders/mysql_loader.cpp
  src/loaders/pg_loader.cpp
  src/loaders/move_script.cpp
)
