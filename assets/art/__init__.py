"""The drawings behind the seven pictures, as code: same code, same pixels."""
