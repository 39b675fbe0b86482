// The preview's switch set for the whole process, which every child would get, as the check must name.
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    qputenv("TZ", ":/etc/localtime");
// What the check passes over: a comment naming setenv(, and a tool given its root.
    setenv("PRVX_PLATFORM_ROOT", root.c_str(), 1);
