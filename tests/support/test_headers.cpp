// The object that a precompiled header shared by several programs is built with.
