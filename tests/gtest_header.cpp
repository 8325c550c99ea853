// Only here to give the precompiled GoogleTest header a target to be built for.
