list(APPEND TAVRO_SOURCES
  src/loaders/loaders.cpp
)
