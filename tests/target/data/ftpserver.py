# A local FTP server for the target-link tests and benchmark: serves the folder
# given as the first argument to anonymous users (read and delete) on
# 127.0.0.1, prints its port on the first line of its output, and runs until
# it is terminated.
import logging
import warnings
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)
warnings.simplefilter("ignore")
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1], perm="elrd")
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
