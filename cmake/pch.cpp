// Only the precompiled headers of its target are made from this file.
