/* The serial port's greeting, read from the image. */
unsigned int xdata g_iStartAddress = 0xFFFF;
char xdata g_abHello[] = "Hello\n";
