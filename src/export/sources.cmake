list(APPEND TAVRO_SOURCES
  src/export/export_table.cpp
)
