// The precompiled headers are built for this target; it has nothing of its own.
