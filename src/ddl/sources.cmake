list(APPEND TAVRO_SOURCES
  src/ddl/constraints.cpp
  src/ddl/ddl.cpp
  src/ddl/index_script.cpp
  src/ddl/object_names.cpp
  src/ddl/table_script.cpp
  src/ddl/type_map.cpp
)
