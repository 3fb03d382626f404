/* The firmware's version and its timer reloads, read from the image. */
unsigned int xdata g_iStartAddress = 0xFFFF;   /* placed by the link */
unsigned char xdata g_abVersion[4] = { 1, 3, 0, 7 };
unsigned int xdata g_awTimerReload[3] = { 0xFFFD, 0xFFFA, 0xFFF4 };
