/* The calibration block lies at a fixed address near the end of the
   image, where the production tester patches it. */
unsigned int xdata g_iStartAddress = 0x7F00;
unsigned char xdata g_abCalib[4] = { 0x5A, 0x00, 0x10, 0xA5 };
