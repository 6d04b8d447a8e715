// Anchor of the tests' precompiled header: a source with nothing of its own to compile.
