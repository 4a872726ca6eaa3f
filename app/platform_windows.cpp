// Windows console and paths.
#ifdef _WIN32
#endif
