list(APPEND TAVRO_SOURCES
  src/ddl/ddl.cpp
)
