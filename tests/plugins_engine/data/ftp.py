#!/usr/bin/python3
# A small FTP server for the tests: serves the folder given as argv[1] to the user "bob" with the
# password in argv[2], on a free port of 127.0.0.1 that it prints first.
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

authorizer = DummyAuthorizer()
authorizer.add_user("bob", sys.argv[2], sys.argv[1], perm="elr")
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
