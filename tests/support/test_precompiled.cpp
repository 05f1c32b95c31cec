// The host of the tests' precompiled header (test_precompiled.h); it has no code of its own.
