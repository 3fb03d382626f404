/* Lookup tables the firmware reads from the image. */
unsigned int xdata g_iStartAddress = 0xFFFF;
unsigned char xdata g_abSine[16] = { 128, 176, 218, 245, 255, 245, 218, 176,
                                     128,  79,  37,  10,   0,  10,  37,  79 };
unsigned char xdata g_abGamma[8] = { 0, 1, 4, 11, 23, 42, 67, 100 };
unsigned char xdata * xdata g_pbSineMid = &g_abSine[8];
