list(APPEND TAVRO_SOURCES
  src/app/migration_tool.cpp
)
