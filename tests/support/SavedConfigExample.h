#pragma once
// The saved configuration of two local serial lines, exactly as the program writes it.

#include <string>

inline const std::string TwoLinesText = "[\r\n"
                                        " {\"adapter\":\"local\",\r\n"
                                        "  \"id\":0,\r\n"
                                        "  \"params\":\r\n"
                                        "  {\r\n"
                                        "  },\r\n"
                                        "  \"lines\":\r\n"
                                        "  [\r\n"
                                        "   {\"type\":\"com\",\r\n"
                                        "    \"number\":3,\r\n"
                                        "    \"baudrate\":9600,\r\n"
                                        "    \"protocol\":\"velta\",\r\n"
                                        "    \"readevent\":true\r\n"
                                        "   },\r\n"
                                        "   {\"type\":\"com\",\r\n"
                                        "    \"number\":4,\r\n"
                                        "    \"baudrate\":19200,\r\n"
                                        "    \"protocol\":\"veltapro\",\r\n"
                                        "    \"readevent\":false\r\n"
                                        "   }\r\n"
                                        "  ]\r\n"
                                        " }\r\n"
                                        "]\r\n";
