// The one place, which the check passes over.
    return ::setenv(name, value, 1) == 0;
